/* One suspend-time routine as a flat image for its window at 0x040e0000.
 * Preprocessed before use (cpp -undef -P) with ROUTINE_ENTRY set to the
 * image's entry symbol; the numbers come from routine_window.h. */
#include "engine/suspend/routine_window.h"

OUTPUT_FORMAT("elf32-tradlittlemips")
OUTPUT_ARCH(mips)
ENTRY(ROUTINE_ENTRY)

MEMORY
{
  window (rwx) : ORIGIN = ROUTINE_WINDOW, LENGTH = ROUTINE_WINDOW_SIZE
}

SECTIONS
{
  /* The engine calls the window's first word. */
  .text : {
    KEEP(*(.text.entry))
    *(.text .text.*)
  } > window
  .rodata : { *(.rodata .rodata.*) } > window
  .data : { *(.data .data.*) } > window

  /* A global with a constructor would need code that nothing here runs. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.* .preinit_array) } > window
  ASSERT(SIZEOF(.init_array) == 0, "a suspend routine must not hold globals with constructors")

  /* Not part of the flat image: zeroed by the entry code. Values the entry
   * code keeps across the body live in registers and on the routine stack,
   * never here. */
  .bss (NOLOAD) : ALIGN(4) {
    routineBssStart = .;
    *(.bss .bss.* .sbss .sbss.* COMMON)
    . = ALIGN(4);
    routineBssEnd = .;
  } > window

  /* Allocated sections of the toolchain that would otherwise land inside the
   * image, and notes nobody reads. */
  /DISCARD/ : {
    *(.MIPS.abiflags) *(.MIPS.options) *(.reginfo) *(.pdr) *(.mdebug*) *(.gcc_compiled_long*) *(.comment)
    *(.gnu.attributes) *(.eh_frame*) *(.gcc_except_table*) *(.note*)
  }
}

ASSERT(ROUTINE_ENTRY == ROUTINE_WINDOW, "the routine's entry must be the window's first word")
ASSERT(routineBssEnd <= ROUTINE_WINDOW_END, "the routine outgrows its 0xc000-byte window")
