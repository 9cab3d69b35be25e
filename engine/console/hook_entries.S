/* The two entries that the power-service hook site jumps to. Both are entered
 * by a `j` written over the hooked function's first two instructions
 * (addiu sp,sp,-16 / sw ra,4(sp)), so every register still holds the hooked
 * function's entry state: a0 its argument, ra its caller's return address,
 * sp its caller's stack pointer. */
#include "engine/suspend/routine_window.h"

	.set	noreorder

/* ambervaleSaveTrampoline: records the hooked call in the image header
 * (savedArgument, savedReturn, savedContinuation, savedStack), has
 * RunSnapshotRoutine build the image, then replays the two replaced
 * instructions and goes on at HookContinuation with the entry's a0 and ra.
 *
 * The caller of the hooked function keeps live values in every callee-saved
 * register across the call and relies on its sp. The trampoline keeps all of
 * them (s0-s7, s8, gp) in the SAVED_REGISTERS_BYTES below the entry sp, before
 * the image is taken: a load finds them there in the saved memory, at the sp
 * the header records, and hands them back to the saved caller. A save puts
 * them back from there itself before the replay, so the hooked function goes
 * on with every callee-saved register and sp exactly as at its entry. a0 and
 * ra wait in s0 and s1 across the call. */
	.section .text.ambervaleSaveTrampoline, "ax", @progbits
	.align	2
	.globl	ambervaleSaveTrampoline
	.type	ambervaleSaveTrampoline, @function
ambervaleSaveTrampoline:
	addiu	$sp, $sp, -SAVED_REGISTERS_BYTES
	sw	$s0, 0($sp)
	sw	$s1, 4($sp)
	sw	$s2, 8($sp)
	sw	$s3, 12($sp)
	sw	$s4, 16($sp)
	sw	$s5, 20($sp)
	sw	$s6, 24($sp)
	sw	$s7, 28($sp)
	sw	$fp, 32($sp)
	sw	$gp, 36($sp)

	move	$s0, $a0
	lui	$t0, %hi(SNAPSHOT_AREA)
	addiu	$t2, $sp, SAVED_REGISTERS_BYTES
	sw	$t2, %lo(SNAPSHOT_AREA + IMAGE_SAVED_STACK)($t0)
	sw	$a0, %lo(SNAPSHOT_AREA + IMAGE_SAVED_ARGUMENT)($t0)
	sw	$ra, %lo(SNAPSHOT_AREA + IMAGE_SAVED_RETURN)($t0)
	lui	$t1, %hi(ambervaleHookContinuationWord)
	lw	$t1, %lo(ambervaleHookContinuationWord)($t1)
	lw	$t1, 0($t1)
	sw	$t1, %lo(SNAPSHOT_AREA + IMAGE_SAVED_CONTINUATION)($t0)

	move	$s1, $ra
	jal	_ZN9ambervale18RunSnapshotRoutineEv	/* ambervale::RunSnapshotRoutine() */
	nop
	move	$ra, $s1

	/* The call may have changed every temporary: read the continuation
	 * again. */
	lui	$t1, %hi(ambervaleHookContinuationWord)
	lw	$t1, %lo(ambervaleHookContinuationWord)($t1)
	lw	$t1, 0($t1)

	move	$a0, $s0
	lw	$s0, 0($sp)
	lw	$s1, 4($sp)
	lw	$s2, 8($sp)
	lw	$s3, 12($sp)
	lw	$s4, 16($sp)
	lw	$s5, 20($sp)
	lw	$s6, 24($sp)
	lw	$s7, 28($sp)
	lw	$fp, 32($sp)
	lw	$gp, 36($sp)
	addiu	$sp, $sp, SAVED_REGISTERS_BYTES

	/* The hooked function's own first two words, 0x27bdfff0 and
	 * 0xafbf0004. */
	addiu	$sp, $sp, -16
	sw	$ra, 4($sp)
	jr	$t1
	nop
	.size	ambervaleSaveTrampoline, . - ambervaleSaveTrampoline

/* ambervaleRestoreForwarder: the load's jump target, one jump on to
 * RunRestoreRoutine with the hooked function's entry sp and ra, from which
 * that function builds its frame. It never comes back. */
	.section .text.ambervaleRestoreForwarder, "ax", @progbits
	.align	2
	.globl	ambervaleRestoreForwarder
	.type	ambervaleRestoreForwarder, @function
ambervaleRestoreForwarder:
	j	_ZN9ambervale17RunRestoreRoutineEv	/* ambervale::RunRestoreRoutine() */
	nop
	.size	ambervaleRestoreForwarder, . - ambervaleRestoreForwarder
