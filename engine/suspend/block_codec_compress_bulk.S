/* The compressor's bulk for the console's CPU: the probe groups and every
 * sequence while the output is far from its end (literal runs of any length,
 * matches of any length, zero runs), scheduled by hand.
 * It makes exactly the decisions and writes exactly the bytes of the C++ loop
 * of block_codec_compress.cpp, which it hands back to at the first thing it
 * does not take itself:
 *
 *   returns 0: a group of probes is due at state.ip with state.step, and ip
 *              lies past state.groupLimit (the C++ loop goes on from there);
 *   returns 1: a candidate at state.ip (state.ref, state.sequence) that is
 *              not a common sequence; the C++ loop takes it as its own.
 *
 * Each probe is 13 instructions with no wait: the hash of the next position
 * is multiplied while the table answers for this one, and the branch's delay
 * slot reads it (mflo after the multiply's 5 clocks). A near slot whose word
 * differs goes on into the next probe with that probe's first instruction
 * (the hash's shift, harmless to a candidate) in its delay slot; the next
 * search's first word is multiplied while a match is written. Only MIPS II.
 *
 * u32 compressBulk(CompressorBulkState* state) */
	.set	noreorder
	.set	noat

/* CompressorBulkState, words (block_codec_compress.cpp keeps the same). */
#define STATE_IP 0
#define STATE_ANCHOR 4
#define STATE_OP 8
#define STATE_STEP 12
#define STATE_REF 16
#define STATE_SEQUENCE 20
#define STATE_IN 24
#define STATE_TABLE 28
#define STATE_GROUP_LIMIT 32
#define STATE_SHORT_LIMIT 36
#define STATE_MULTIPLIER 40
#define STATE_MATCH_LIMIT 44
/* The slot's byte offset: the product's top 13 bits, times 2. */
#define HASH_SHIFT 18
#define SLOT_MASK 0x3ffe
/* A distance (position - slot, low 16 bits) above 8191 has one of these. */
#define FAR_BITS 0xe000
#define MAX_STEP 16
#define MAX_LITERAL_RUN 32
#define MAX_SHORT_MATCH 8
/* Control bytes: a short match is (length - 2) << 5, a long one 7 << 5 and
 * its length byte length - 9. */
#define SHORT_MATCH_BIAS (2 << 5)
#define LONG_MATCH_KIND (7 << 5)
#define LONG_MATCH_BASE 9
/* The longest match of one level-1 instruction. */
#define LONGEST_MATCH 264
/* A longer match goes in pieces of 262 (the rest then never under 3). */
#define LONG_PIECE 262
/* A long match's pieces take 3 bytes per 262 of it, less than length / 64:
 * with that much room before the short limit they fit, as do at most 32
 * literals before them. */
#define PIECE_ROOM_SHIFT 6
/* Each sequence the bulk writes is no longer than the source it covers
 * (but for the control bytes of a literal run past its first 32, which it
 * takes off the group limit), and a group's probes reach 240 bytes past its
 * start: with this much room left before the short limit at the start, no
 * sequence of the bulk can pass it. */
#define OUTPUT_MARGIN 256
/* Room a long literal run leaves before the short limit: its match (3) and
 * the copies' overshoot (8), with a margin. */
#define LONG_LITERALS_ROOM 24
#define FRAME 40

/* Registers across the bulk:
 *   s0 table   s1 multiplier   s2 group limit   s3 short limit   s4 in
 *   s5 op      s6 anchor       s7 step          fp state
 *   probes: positions and words t0/t1 and t2/t3 in turn, t4 the hash (slot
 *   address), t5 the slot, t6 the distance, t7 a test
 *   candidate: a1 ip, a2 sequence, a3 ref, t6 distance, t0 match end */

/* Probe n at \p (word \s, its hash read into t4); loads and multiplies the
 * next position's (\pn, \sn). A hit goes to hit\n. */
.macro PROBE p, s, pn, sn, n
probe\n:
	srl	$t4, $t4, HASH_SHIFT
probe\n\()b:
	addu	\pn, \p, $s7
	lwl	\sn, 3(\pn)
	lwr	\sn, 0(\pn)
	andi	$t4, $t4, SLOT_MASK
	multu	\sn, $s1
	addu	$t4, $t4, $s0
	lhu	$t5, 0($t4)
	sh	\p, 0($t4)
	subu	$t6, \p, $t5
	andi	$t7, $t6, FAR_BITS
	beqz	$t7, hit\n
	mflo	$t4
.endm

/* A slot that held a near position: a candidate when the 4 bytes there are
 * the same, else on with probe \next (whose hash t4 already holds). */
.macro HIT p, s, n, next
hit\n:
	andi	$t6, $t6, 0xffff
	subu	$a3, \p, $t6
	lwl	$t8, 3($a3)
	lwr	$t8, 0($a3)
	bne	$t8, \s, probe\next\()b
	/* The next probe's first instruction, harmless to a candidate. */
.ifc \next,16
	sltiu	$t7, $s7, MAX_STEP
.else
	srl	$t4, $t4, HASH_SHIFT
.endif
	/* A candidate: its second words. */
	lwl	$t9, 7(\p)
	lwr	$t9, 4(\p)
	lwl	$t8, 7($a3)
	lwr	$t8, 4($a3)
	move	$a1, \p
	/* t2 keeps the probe's ip for a hand-back (a B probe's is there). */
.ifc \p,$t0
	move	$t2, \p
.endif
	bne	$t8, $t9, shortMatch
	xor	$t8, $t8, $t9
	b	longer
	move	$a2, \s
.endm

/* Literals at s6 (v0 of them, not 0) to s5: the control byte, then 4 and 8
 * bytes, then 8-byte steps; t7 the literals' last byte, after which the
 * match goes (s5 then past it). A copy for each way to the match. */
.macro LITERALS sfx
writeLiterals\sfx:
	addiu	$t8, $v0, -1
	sb	$t8, 0($s5)
	lwl	$t8, 3($s6)
	lwr	$t8, 0($s6)
	sltiu	$t9, $v0, 5
	swl	$t8, 4($s5)
	swr	$t8, 1($s5)
	bnez	$t9, literalsDone\sfx
	addu	$t7, $s5, $v0
	lwl	$t8, 7($s6)
	lwr	$t8, 4($s6)
	sltiu	$t9, $v0, MAX_SHORT_MATCH + 1
	swl	$t8, 8($s5)
	swr	$t8, 5($s5)
	bnez	$t9, literalsDone\sfx
	sltiu	$t9, $v0, MAX_LITERAL_RUN + 1
	beqz	$t9, longLiterals
	addiu	$a0, $s5, 9
	addiu	$t9, $s6, 8
	addiu	$t3, $t7, 1
literalSteps\sfx:
	lwl	$t8, 3($t9)
	lwr	$t8, 0($t9)
	lwl	$t5, 7($t9)
	lwr	$t5, 4($t9)
	swl	$t8, 3($a0)
	swr	$t8, 0($a0)
	swl	$t5, 7($a0)
	swr	$t5, 4($a0)
	addiu	$a0, $a0, 8
	sltu	$t5, $a0, $t3
	bnez	$t5, literalSteps\sfx
	addiu	$t9, $t9, 8
literalsDone\sfx:
	addiu	$s5, $t7, 1
.endm

	.text
	.globl	compressBulk
	.type	compressBulk, @function
compressBulk:
	addiu	$sp, $sp, -FRAME
	sw	$s0, 0($sp)
	sw	$s1, 4($sp)
	sw	$s2, 8($sp)
	sw	$s3, 12($sp)
	sw	$s4, 16($sp)
	sw	$s5, 20($sp)
	sw	$s6, 24($sp)
	sw	$s7, 28($sp)
	sw	$fp, 32($sp)
	move	$fp, $a0
	lw	$s0, STATE_TABLE($fp)
	lw	$s1, STATE_MULTIPLIER($fp)
	lw	$s2, STATE_GROUP_LIMIT($fp)
	lw	$s3, STATE_SHORT_LIMIT($fp)
	lw	$s4, STATE_IN($fp)
	lw	$s5, STATE_OP($fp)
	lw	$s6, STATE_ANCHOR($fp)
	lw	$t0, STATE_IP($fp)
	li	$s7, 1
	/* Groups start no later than the output's room allows. */
	subu	$t7, $s3, $s5
	addiu	$t7, $t7, -OUTPUT_MARGIN
	bltz	$t7, exitSearch
	addu	$t7, $t7, $t0
	sltu	$t8, $t7, $s2
	beqz	$t8, 4f
	nop
	move	$s2, $t7
4:
	sltu	$t7, $s2, $t0
	bnez	$t7, exitSearch
	nop
	lwl	$t1, 3($t0)
	lwr	$t1, 0($t0)
	nop
	multu	$t1, $s1
	b	probe0
	mflo	$t4

matchEndsLong:
	/* As matchEnds, for a match that may be long. */
	lwl	$t1, 3($t0)
	lwr	$t1, 0($t0)
	lbu	$t8, -1($a1)
	lbu	$t9, -1($a3)
	multu	$t1, $s1
	bne	$t8, $t9, writeCountedLong
	subu	$v0, $a1, $s6
	b	backwards
	nop

shortMatch:
	/* a1 ip, a3 ref, t6 the distance, t8 the second words' difference:
	 * the match ends at the first differing byte, most often the first. */
	andi	$t9, $t8, 0xff
	bnez	$t9, matchEnds
	addiu	$t0, $a1, 4
	andi	$t9, $t8, 0xff00
	bnez	$t9, matchEnds
	addiu	$t0, $a1, 5
	srl	$t9, $t8, 16
	andi	$t9, $t9, 0xff
	bnez	$t9, matchEnds
	addiu	$t0, $a1, 6
	addiu	$t0, $a1, 7
matchEnds:
	/* t0 the match's end. The next search's first word and hash, started
	 * now; then the match grows backwards over literals a skip stepped
	 * over. */
	lwl	$t1, 3($t0)
	lwr	$t1, 0($t0)
	lbu	$t8, -1($a1)
	lbu	$t9, -1($a3)
	multu	$t1, $s1
	bne	$t8, $t9, writeCounted
	subu	$v0, $a1, $s6
backwards:
	/* ip[-1] and ref[-1] agree: one byte back, never past the anchor nor
	 * before the source, and again while they agree. */
	sltu	$t8, $s6, $a1
	sltu	$t9, $s4, $a3
	and	$t8, $t8, $t9
	beqz	$t8, grown
	addiu	$t9, $a3, -1
	addiu	$a1, $a1, -1
	move	$a3, $t9
	lbu	$t8, -1($a1)
	lbu	$t9, -1($a3)
	beq	$t8, $t9, backwards
	nop
grown:
	/* A match grown past one level-1 instruction needs room for its
	 * pieces: without it, the C++ loop's. */
	subu	$t9, $t0, $a1
	sltiu	$t8, $t9, LONGEST_MATCH + 1
	bnez	$t8, writeLong
	srl	$t9, $t9, PIECE_ROOM_SHIFT
	addu	$t9, $t9, $s5
	sltu	$t9, $s3, $t9
	bnez	$t9, exitGrown
	nop

writeLong:
	/* Any sequence: its match may be long. */
	subu	$v0, $a1, $s6
writeCountedLong:
	beqz	$v0, matchChecked
	addiu	$v1, $t6, -1 - (SHORT_MATCH_BIAS << 8)
	LITERALS Long
matchChecked:
	/* v1 the distance code less SHORT_MATCH_BIAS << 8 (its low byte is the
	 * code's, its top half less the bias: (length << 5) + (v1 >> 8) is a
	 * short match's control byte), t9 the length (4 and more here). */
	subu	$t9, $t0, $a1
	sra	$t8, $v1, 8
	sltiu	$t7, $t9, MAX_SHORT_MATCH + 1
	beqz	$t7, longMatch
	sll	$v0, $t9, 5
	addu	$t8, $t8, $v0
	sb	$t8, 0($s5)
	sb	$v1, 1($s5)
	b	next
	addiu	$s5, $s5, 2

writeCounted:
	/* A match that ends in its second word and grew no longer: 4 to 7
	 * bytes, a short match for sure. */
	beqz	$v0, match
	addiu	$v1, $t6, -1 - (SHORT_MATCH_BIAS << 8)
	LITERALS Short
match:
	subu	$t9, $t0, $a1
	sra	$t8, $v1, 8
	sll	$v0, $t9, 5
	addu	$t8, $t8, $v0
	sb	$t8, 0($s5)
	sb	$v1, 1($s5)
	addiu	$s5, $s5, 2
next:
	/* A new search at the match's end, step 1. */
	move	$s6, $t0
	sltu	$t7, $s2, $t0
	bnez	$t7, exitSearch
	li	$s7, 1
	mflo	$t4

	/* Sixteen probes a group at one step. */
	PROBE	$t0, $t1, $t2, $t3, 0
	PROBE	$t2, $t3, $t0, $t1, 1
	PROBE	$t0, $t1, $t2, $t3, 2
	PROBE	$t2, $t3, $t0, $t1, 3
	PROBE	$t0, $t1, $t2, $t3, 4
	PROBE	$t2, $t3, $t0, $t1, 5
	PROBE	$t0, $t1, $t2, $t3, 6
	PROBE	$t2, $t3, $t0, $t1, 7
	PROBE	$t0, $t1, $t2, $t3, 8
	PROBE	$t2, $t3, $t0, $t1, 9
	PROBE	$t0, $t1, $t2, $t3, 10
	PROBE	$t2, $t3, $t0, $t1, 11
	PROBE	$t0, $t1, $t2, $t3, 12
	PROBE	$t2, $t3, $t0, $t1, 13
	PROBE	$t0, $t1, $t2, $t3, 14
	PROBE	$t2, $t3, $t0, $t1, 15
probe16:
	/* After a group that found nothing the step grows by one, up to 16. */
	sltiu	$t7, $s7, MAX_STEP
probe16b:
	addu	$s7, $s7, $t7
	sltu	$t7, $s2, $t0
	beqz	$t7, probe0b
	srl	$t4, $t4, HASH_SHIFT
	b	exitSearch
	nop

	HIT	$t0, $t1, 0, 1
	HIT	$t2, $t3, 1, 2
	HIT	$t0, $t1, 2, 3
	HIT	$t2, $t3, 3, 4
	HIT	$t0, $t1, 4, 5
	HIT	$t2, $t3, 5, 6
	HIT	$t0, $t1, 6, 7
	HIT	$t2, $t3, 7, 8
	HIT	$t0, $t1, 8, 9
	HIT	$t2, $t3, 9, 10
	HIT	$t0, $t1, 10, 11
	HIT	$t2, $t3, 11, 12
	HIT	$t0, $t1, 12, 13
	HIT	$t2, $t3, 13, 14
	HIT	$t0, $t1, 14, 15
	HIT	$t2, $t3, 15, 16


longLiterals:
	/* More than 32 literals: runs of 32, then the rest. Each control byte
	 * past the first is output beyond the source it covers, which the group
	 * limit gives back, so that no later sequence of the bulk can pass the
	 * short limit; and the run itself must leave room for the match and the
	 * copies' overshoot (else the C++ loop's). */
	addiu	$t9, $v0, -1
	srl	$t9, $t9, 5
	addu	$t8, $s5, $v0
	addu	$t8, $t8, $t9
	addiu	$t8, $t8, LONG_LITERALS_ROOM
	sltu	$t8, $s3, $t8
	bnez	$t8, exitGrown
	subu	$s2, $s2, $t9
	/* t9 the source, a0 the run's control byte, t3 the literals left. */
	move	$t9, $s6
	move	$a0, $s5
	move	$t3, $v0
literalRun:
	sltiu	$t8, $t3, MAX_LITERAL_RUN
	bnez	$t8, 1f
	move	$t5, $t3
	li	$t5, MAX_LITERAL_RUN
1:	addiu	$t8, $t5, -1
	sb	$t8, 0($a0)
	addiu	$a0, $a0, 1
	/* t7 and t4 the run's ends in the output and the source. */
	addu	$t7, $a0, $t5
	addu	$t4, $t9, $t5
2:	lwl	$t8, 3($t9)
	lwr	$t8, 0($t9)
	lwl	$a3, 7($t9)
	lwr	$a3, 4($t9)
	swl	$t8, 3($a0)
	swr	$t8, 0($a0)
	swl	$a3, 7($a0)
	swr	$a3, 4($a0)
	addiu	$a0, $a0, 8
	sltu	$t8, $a0, $t7
	bnez	$t8, 2b
	addiu	$t9, $t9, 8
	subu	$t3, $t3, $t5
	move	$a0, $t7
	bnez	$t3, literalRun
	move	$t9, $t4
	b	matchChecked
	move	$s5, $t7

longMatch:
	/* t8 the distance's high bits less the bias (its low 5 bits are the
	 * high bits), t9 the length (9 or more): pieces of
	 * 262 while more than one instruction's 264 is left, then one long or
	 * short match. */
	sltiu	$t7, $t9, LONGEST_MATCH + 1
	bnez	$t7, lastLong
	ori	$t5, $t8, LONG_MATCH_KIND
	li	$t7, LONG_PIECE - LONG_MATCH_BASE
pieces:
	sb	$t5, 0($s5)
	sb	$t7, 1($s5)
	sb	$v1, 2($s5)
	addiu	$t9, $t9, -LONG_PIECE
	sltiu	$t4, $t9, LONGEST_MATCH + 1
	beqz	$t4, pieces
	addiu	$s5, $s5, 3
	sltiu	$t4, $t9, MAX_SHORT_MATCH + 1
	beqz	$t4, lastLong
	sll	$v0, $t9, 5
	addu	$t8, $t8, $v0
	sb	$t8, 0($s5)
	sb	$v1, 1($s5)
	b	next
	addiu	$s5, $s5, 2
lastLong:
	addiu	$t9, $t9, -LONG_MATCH_BASE
	sb	$t5, 0($s5)
	sb	$t9, 1($s5)
	sb	$v1, 2($s5)
	b	next
	addiu	$s5, $s5, 3

longer:
	/* Both second words agree. A slot 64 KiB stale (distance 0) and a run
	 * of zeros go back to the C++ loop; any other match is measured two
	 * words a turn, then a byte at a time, up to the match limit. */
	beq	$a1, $a3, exitCandidate
	lw	$v0, STATE_MATCH_LIMIT($fp)
	bnez	$a2, 2f
	addiu	$t8, $a1, 8
	lbu	$t9, -1($a1)
	addiu	$t7, $v0, -8
	beqz	$t9, zeroRun
	nop
2:	addiu	$t9, $a3, 8
	addiu	$t7, $v0, -8
	sltu	$t5, $t7, $t8
	bnez	$t5, bytes
	lwl	$t4, 3($t8)
pairsLoaded:
	lwr	$t4, 0($t8)
	lwl	$t5, 3($t9)
	lwr	$t5, 0($t9)
	lwl	$v1, 7($t8)
	lwr	$v1, 4($t8)
	lwl	$a0, 7($t9)
	lwr	$a0, 4($t9)
	bne	$t4, $t5, firstDiffers
	xor	$t4, $t4, $t5
	addiu	$t8, $t8, 8
	bne	$v1, $a0, secondDiffers
	xor	$t4, $v1, $a0
	addiu	$t9, $t9, 8
	sltu	$t5, $t7, $t8
	beqz	$t5, pairsLoaded
	lwl	$t4, 3($t8)
bytes:
	sltu	$t5, $t8, $v0
	beqz	$t5, longEnd
	move	$t0, $t8
	lbu	$t4, 0($t8)
	lbu	$t5, 0($t9)
	addiu	$t8, $t8, 1
	beq	$t4, $t5, bytes
	addiu	$t9, $t9, 1
	b	longEnd
	nop
firstDiffers:
	b	differs
	move	$t0, $t8
secondDiffers:
	/* t8 is past the pair already. */
	addiu	$t0, $t8, -4
differs:
	/* t0 the word's address, t4 the difference. */
	andi	$t9, $t4, 0xff
	bnez	$t9, longEnd
	andi	$t9, $t4, 0xff00
	bnez	$t9, longEnd
	addiu	$t0, $t0, 1
	srl	$t9, $t4, 16
	andi	$t9, $t9, 0xff
	bnez	$t9, longEnd
	addiu	$t0, $t0, 1
	addiu	$t0, $t0, 1
longEnd:
	/* Room for the pieces of a match longer than one instruction, or the
	 * C++ loop's. */
	subu	$t9, $t0, $a1
	srl	$t9, $t9, PIECE_ROOM_SHIFT
	addu	$t9, $t9, $s5
	sltu	$t9, $s3, $t9
	bnez	$t9, exitCandidate
	nop
	b	matchEndsLong + 4
	lwl	$t1, 3($t0)

zeroRun:
	/* A run of zeros: measured from ip + 4 without the table, a byte at a
	 * time up to a word boundary, then aligned words four and one at a
	 * time, then bytes, up to the match limit (v0). */
	addiu	$t0, $a1, 4
zeroBytesToWord:
	andi	$t8, $t0, 3
	beqz	$t8, zeroWords16
	sltu	$t9, $t0, $v0
	beqz	$t9, zeroEnd
	nop
	lbu	$t8, 0($t0)
	nop
	bnez	$t8, zeroEnd
	nop
	b	zeroBytesToWord
	addiu	$t0, $t0, 1
zeroWords16:
	/* t7 the last start of 16 bytes before the match limit. */
	addiu	$t7, $v0, -16
1:	sltu	$t8, $t7, $t0
	bnez	$t8, zeroWords
	lw	$t4, 0($t0)
	lw	$t5, 4($t0)
	lw	$t8, 8($t0)
	lw	$t9, 12($t0)
	or	$t4, $t4, $t5
	or	$t8, $t8, $t9
	or	$t4, $t4, $t8
	beqz	$t4, 1b
	addiu	$t0, $t0, 16
	addiu	$t0, $t0, -16
zeroWords:
	subu	$t8, $v0, $t0
	sltiu	$t8, $t8, 4
	bnez	$t8, zeroBytes
	nop
	lw	$t4, 0($t0)
	nop
	bnez	$t4, zeroWordDiffers
	nop
	b	zeroWords
	addiu	$t0, $t0, 4
zeroBytes:
	sltu	$t9, $t0, $v0
	beqz	$t9, zeroEnd
	nop
	lbu	$t8, 0($t0)
	nop
	bnez	$t8, zeroEnd
	nop
	b	zeroBytes
	addiu	$t0, $t0, 1
zeroWordDiffers:
	andi	$t9, $t4, 0xffff
	bnez	$t9, 5f
	nop
	srl	$t4, $t4, 16
	addiu	$t0, $t0, 2
5:	andi	$t4, $t4, 0xff
	sltiu	$t4, $t4, 1
	addu	$t0, $t0, $t4
zeroEnd:
	/* Grown back over zeros a skip stepped over; then a match at distance
	 * 1. t2 keeps the probe's ip (a3 its ref) for a hand-back. */
	move	$t2, $a1
	addiu	$t9, $s6, 1
zeroBack:
	sltu	$t8, $t9, $a1
	beqz	$t8, zeroGrown
	nop
	lbu	$t8, -2($a1)
	nop
	bnez	$t8, zeroGrown
	nop
	b	zeroBack
	addiu	$a1, $a1, -1
zeroGrown:
	/* No room for the pieces: the C++ loop's. Else the literals and a
	 * match at distance 1 (v1 its code, biased as write makes it); t6 keeps
	 * the probe's distance, so that a hand-back from the literals gives the
	 * C++ loop the candidate as the probe found it. */
	subu	$t9, $t0, $a1
	srl	$t9, $t9, PIECE_ROOM_SHIFT
	addu	$t9, $t9, $s5
	sltu	$t9, $s3, $t9
	bnez	$t9, zeroHandBack
	nop
	lwl	$t1, 3($t0)
	lwr	$t1, 0($t0)
	li	$v1, -(SHORT_MATCH_BIAS << 8)
	multu	$t1, $s1
	subu	$v0, $a1, $s6
	bnez	$v0, writeLiteralsLong
	nop
	b	matchChecked
	nop
zeroHandBack:
	b	exitCandidate
	move	$a1, $t2

exitGrown:
	/* The candidate as the probe found it, with its word. */
	move	$a1, $t2
	subu	$a3, $t2, $t6
	lwl	$a2, 3($t2)
	lwr	$a2, 0($t2)
exitCandidate:
	sw	$a1, STATE_IP($fp)
	sw	$a3, STATE_REF($fp)
	sw	$a2, STATE_SEQUENCE($fp)
	b	exit
	li	$v0, 1

exitSearch:
	sw	$t0, STATE_IP($fp)
	move	$v0, $zero
exit:
	sw	$s6, STATE_ANCHOR($fp)
	sw	$s5, STATE_OP($fp)
	sw	$s7, STATE_STEP($fp)
	lw	$s0, 0($sp)
	lw	$s1, 4($sp)
	lw	$s2, 8($sp)
	lw	$s3, 12($sp)
	lw	$s4, 16($sp)
	lw	$s5, 20($sp)
	lw	$s6, 24($sp)
	lw	$s7, 28($sp)
	lw	$fp, 32($sp)
	jr	$ra
	addiu	$sp, $sp, FRAME
	.size	compressBulk, . - compressBulk
