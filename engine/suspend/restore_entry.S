/* The RestoreRoutine's entry, the first word of its image at 0x040e0000.
 * Called with no arguments by the engine while the console suspends; never
 * returns. Expands the image on the routine stack, writes back and
 * invalidates the caches, and then goes on in the context the image recorded
 * at save time: the hooked power-service function's third instruction, with
 * its saved first argument and return address, the saved sp and the caller's
 * callee-saved registers as the save trampoline kept them below that sp,
 * after replaying the two instructions that the hook replaced. */
#include "engine/suspend/routine_window.h"

	.set	noreorder
	.section .text.entry, "ax", @progbits
	.globl	RestoreRoutine
	.type	RestoreRoutine, @function
RestoreRoutine:
	/* Only an image that recorded no stack goes on with the stack pointer
	 * this routine was called with. */
	move	$s0, $sp
	lui	$sp, %hi(ROUTINE_STACK_TOP)
	addiu	$sp, $sp, %lo(ROUTINE_STACK_TOP)

	lui	$t1, %hi(routineBssStart)
	addiu	$t1, $t1, %lo(routineBssStart)
	lui	$t2, %hi(routineBssEnd)
	addiu	$t2, $t2, %lo(routineBssEnd)
1:	beq	$t1, $t2, 2f
	nop
	sw	$zero, 0($t1)
	b	1b
	addiu	$t1, $t1, 4
2:
	/* Marker, record, block 1, block 2. */
	jal	restoreRoutineMain
	nop
	/* Everything the expansion wrote must reach memory, and no cache line
	 * may still hold code or data from before the restore. */
	jal	writeBackDataCache
	nop
	jal	invalidateCaches
	nop

	/* The saved caller goes on with the sp and the callee-saved registers
	 * it had at the save, read from the restored memory below that sp. The
	 * engine loads no image without them; should one come, it goes on from
	 * this call's own stack, as such images always did. */
	move	$sp, $s0
	lui	$t0, %hi(SNAPSHOT_AREA)
	lw	$t2, %lo(SNAPSHOT_AREA + IMAGE_SAVED_STACK)($t0)
	beq	$t2, $zero, 3f
	nop
	addiu	$t3, $t2, -SAVED_REGISTERS_BYTES
	lw	$s0, 0($t3)
	lw	$s1, 4($t3)
	lw	$s2, 8($t3)
	lw	$s3, 12($t3)
	lw	$s4, 16($t3)
	lw	$s5, 20($t3)
	lw	$s6, 24($t3)
	lw	$s7, 28($t3)
	lw	$fp, 32($t3)
	lw	$gp, 36($t3)
	move	$sp, $t2
3:
	lw	$a0, %lo(SNAPSHOT_AREA + IMAGE_SAVED_ARGUMENT)($t0)
	lw	$ra, %lo(SNAPSHOT_AREA + IMAGE_SAVED_RETURN)($t0)
	lw	$t1, %lo(SNAPSHOT_AREA + IMAGE_SAVED_CONTINUATION)($t0)
	/* The hooked function's first two instructions, which the jump to the
	 * engine replaced: 0x27bdfff0 and 0xafbf0004. */
	addiu	$sp, $sp, -16
	sw	$ra, 4($sp)
	jr	$t1
	nop
	.size	RestoreRoutine, . - RestoreRoutine
