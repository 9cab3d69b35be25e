/* The SnapshotRoutine's entry, the first word of its image at 0x040e0000.
 * Called with no arguments by the engine while the console suspends. Moves to
 * the routine stack in video memory (the caller's stack lies in main memory,
 * which is being captured), builds the image, and comes back to the caller
 * with its stack pointer, return address and every callee-saved register as
 * they were. */
#include "engine/suspend/routine_window.h"

	.set	noreorder
	.section .text.entry, "ax", @progbits
	.globl	SnapshotRoutine
	.type	SnapshotRoutine, @function
SnapshotRoutine:
	/* s0 and s1 keep the caller's sp and ra across the body; their own
	 * values wait in the top frame of the routine stack. */
	lui	$t0, %hi(ROUTINE_STACK_TOP - 16)
	addiu	$t0, $t0, %lo(ROUTINE_STACK_TOP - 16)
	sw	$s0, 0($t0)
	sw	$s1, 4($t0)
	move	$s0, $sp
	move	$s1, $ra
	move	$sp, $t0

	/* The image has no zeroed data of its own (the linker script keeps bss
	 * empty); clearing the range anyway keeps the body's promise should
	 * one ever appear. */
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
	jal	snapshotRoutineMain
	nop

	move	$t0, $sp
	move	$sp, $s0
	move	$ra, $s1
	lw	$s0, 0($t0)
	lw	$s1, 4($t0)
	jr	$ra
	nop
	.size	SnapshotRoutine, . - SnapshotRoutine
