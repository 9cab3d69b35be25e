/* Layout of a kernel plug-in module before packing: one image from address 0
   (the tests move it whole with -Ttext), code first, then the loader's tables, then
   data, with .bss last so that one segment covers it. Every table section is a
   section of its own, kept whole and in this order: the packer and the loader
   find the entries between the .top and .btm sentinels, and an 8-byte stub per
   NID only holds while nothing pads or drops a stub. */
OUTPUT_FORMAT("elf32-tradlittlemips")
OUTPUT_ARCH(mips)
ENTRY(module_start)

SECTIONS
{
  . = 0;

  .text : ALIGN(16) { *(.text.module_start) *(.text .text.*) }
  .sceStub.text : ALIGN(4) { KEEP(*(.sceStub.text)) }

  .lib.ent.top : ALIGN(4) { KEEP(*(.lib.ent.top)) }
  .lib.ent : { KEEP(*(.lib.ent)) }
  .lib.ent.btm : { KEEP(*(.lib.ent.btm)) }
  .lib.stub.top : ALIGN(4) { KEEP(*(.lib.stub.top)) }
  .lib.stub : { KEEP(*(.lib.stub)) }
  .lib.stub.btm : { KEEP(*(.lib.stub.btm)) }

  /* Its own section, ahead of .rodata, so that it is not merged into it: the
     loader reaches it through the first program header. */
  .rodata.sceModuleInfo : ALIGN(16) { KEEP(*(.rodata.sceModuleInfo)) }
  .rodata.sceResident : ALIGN(4) { KEEP(*(.rodata.sceResident)) }
  .rodata.sceNid : ALIGN(4) { KEEP(*(.rodata.sceNid)) }

  .rodata : ALIGN(16) { *(.rodata .rodata.*) }
  .data : ALIGN(16) { *(.data .data.*) }
  /* The module's gp, as the module info records it (and the kernel loads
     into $gp around the module's start thread). Built with -G0, no code
     reads it; it still points where small data would be reached. */
  _gp = ALIGN(16) + 0x7ff0;

  /* Nothing runs constructors of globals in a module: refuse them. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  ASSERT(SIZEOF(.init_array) == 0, "a global with a constructor: modules have no start-up code to run it")

  .bss : ALIGN(16) { *(.bss .bss.* COMMON) }

  /DISCARD/ : {
    *(.reginfo) *(.MIPS.abiflags) *(.MIPS.options) *(.pdr) *(.mdebug.*) *(.gnu.attributes)
    *(.comment) *(.note*) *(.eh_frame) *(.eh_frame_hdr) *(.gcc_except_table*)
    /* A module is never unloaded by the kernel (attribute no-stop), so
       destructors of globals would never run anyway. */
    *(.fini_array*) *(.dtors*)
  }
}
