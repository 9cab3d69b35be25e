# The one list of flags for code that runs on the console. The toolchain file
# turns it into the cross build's defaults; the host build's tests use the same
# lists when they cross-compile their test modules, so both see one ABI.

# MIPS II is the largest instruction set the console's CPU and the emulated CPU
# of the model both run with the same encodings (mips32 brings SPECIAL2 forms the
# console lacks). EABI passes arguments five to eight in t0-t3 as the kernel
# expects; o32 would put them on the stack. The loader refuses GOT and
# gp-relative relocations, hence no PIC, no abicalls and no small data. The
# console has no FPU and this toolchain no soft-float library: doubles go
# through console/runtime. Integer division must not trap (no teq).
set(AMBERVALE_CONSOLE_COMPILE_FLAGS
  -march=mips2 -mtune=mips2 -EL -mabi=eabi -mgp32
  -mno-abicalls -fno-pic -mno-shared -G0 -mno-gpopt
  -msoft-float -mno-llsc -mno-check-zero-division
  -ffreestanding -fno-common -fno-stack-protector
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-tree-loop-distribute-patterns
  -ffunction-sections -fdata-sections
  -DAMBERVALE_CONSOLE=1)

set(AMBERVALE_CONSOLE_CXX_FLAGS
  -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-use-cxa-atexit)

set(AMBERVALE_CONSOLE_OPTIMIZE_FLAGS -O2)

# Nothing of the toolchain's own libraries is linked: its libgcc is hard-float
# mips32r2 PIC. -q keeps the relocations the packer turns into the PRX's.
# -static stops this gcc from making a PIE, under which R_MIPS_26 fails.
set(AMBERVALE_CONSOLE_LINK_FLAGS
  -nostdlib -nostartfiles -nodefaultlibs -static -no-pie
  -Wl,-q -Wl,--gc-sections -Wl,-z,max-page-size=128 -Wl,--build-id=none
  -Wl,--no-warn-rwx-segments)

set(AMBERVALE_CONSOLE_LINKER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/module.ld)
