/* The RestoreRoutine's own cache maintenance. The memory it has just replaced
 * held every other routine of the system, the kernel's cache services
 * included, so it walks the caches by index itself.
 *
 * Config (coprocessor 0 register 16):
 *   bits 11..9  IC: the invalidation walks 0x1000 << IC bytes of index
 *   bits  8..6  DC: the write-back walks 0x800 << DC bytes of index
 * TagLo / TagHi (registers 28 / 29) hold the tags of an index's two ways
 * after an index-load-tag; bit 20 marks a dirty line, and the line's address
 * is (tag << 13) | index.
 *
 * cache is no MIPS II instruction: each use is assembled as MIPS III. */
	.set	noreorder

#define CP0_CONFIG $16
#define CP0_TAGLO $28
#define CP0_TAGHI $29
#define CONFIG_DC_SHIFT 6
#define CONFIG_IC_SHIFT 9
#define CONFIG_SIZE_MASK 7
#define DCACHE_WALK_BASE 0x800
#define CACHES_WALK_BASE 0x1000
#define CACHE_LINE 0x40
#define TAG_DIRTY_HIGH 0x0010 /* bit 20, as the upper half of a lui */
#define TAG_ADDRESS_SHIFT 13
/* Operation codes of the console's CPU. */
#define OP_DCACHE_INDEX_LOAD_TAG 0x10
#define OP_DCACHE_HIT_WRITEBACK 0x1a
#define OP_ICACHE_INDEX_STORE_TAG 0x01
#define OP_DCACHE_INDEX_STORE_TAG 0x03

	.text
	.globl	writeBackDataCache
	.type	writeBackDataCache, @function
/* Writes every dirty data-cache line back to memory. */
writeBackDataCache:
	mfc0	$t0, CP0_CONFIG
	nop
	srl	$t0, $t0, CONFIG_DC_SHIFT
	andi	$t0, $t0, CONFIG_SIZE_MASK
	li	$t1, DCACHE_WALK_BASE
	sllv	$t1, $t1, $t0		/* end of the index range */
	move	$t2, $zero		/* index */
	lui	$t3, TAG_DIRTY_HIGH
1:
	.set	push
	.set	mips3
	cache	OP_DCACHE_INDEX_LOAD_TAG, 0($t2)
	.set	pop
	nop
	mfc0	$t4, CP0_TAGLO
	mfc0	$t5, CP0_TAGHI
	nop
	and	$t6, $t4, $t3
	beq	$t6, $zero, 2f
	sll	$t4, $t4, TAG_ADDRESS_SHIFT
	or	$t4, $t4, $t2
	.set	push
	.set	mips3
	cache	OP_DCACHE_HIT_WRITEBACK, 0($t4)
	.set	pop
2:
	and	$t6, $t5, $t3
	beq	$t6, $zero, 3f
	sll	$t5, $t5, TAG_ADDRESS_SHIFT
	or	$t5, $t5, $t2
	.set	push
	.set	mips3
	cache	OP_DCACHE_HIT_WRITEBACK, 0($t5)
	.set	pop
3:
	addiu	$t2, $t2, CACHE_LINE
	sltu	$t6, $t2, $t1
	bne	$t6, $zero, 1b
	nop
	sync
	jr	$ra
	nop
	.size	writeBackDataCache, . - writeBackDataCache

	.globl	invalidateCaches
	.type	invalidateCaches, @function
/* Stores zero tags into every line of the instruction and the data cache. */
invalidateCaches:
	mfc0	$t0, CP0_CONFIG
	nop
	srl	$t0, $t0, CONFIG_IC_SHIFT
	andi	$t0, $t0, CONFIG_SIZE_MASK
	li	$t1, CACHES_WALK_BASE
	sllv	$t1, $t1, $t0		/* end of the index range */
	mtc0	$zero, CP0_TAGLO
	mtc0	$zero, CP0_TAGHI
	nop
	move	$t2, $zero		/* index */
1:
	.set	push
	.set	mips3
	cache	OP_ICACHE_INDEX_STORE_TAG, 0($t2)
	cache	OP_DCACHE_INDEX_STORE_TAG, 0($t2)
	.set	pop
	addiu	$t2, $t2, CACHE_LINE
	sltu	$t6, $t2, $t1
	bne	$t6, $zero, 1b
	nop
	jr	$ra
	nop
	.size	invalidateCaches, . - invalidateCaches
