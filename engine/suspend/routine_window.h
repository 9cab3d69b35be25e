/* Where the suspend-time routines run and what they touch, as plain macros:
 * this one header is read by the routines' assembly, by their linker script
 * (through the C preprocessor) and by C++ (suspend_images.h turns every value
 * into a typed constant and the routines' C++ uses those), so the window, the
 * stack and the image words that the entry code reaches cannot drift apart.
 *
 * Only numbers, no C syntax: the linker script includes it too. */
#ifndef AMBERVALE_ENGINE_SUSPEND_ROUTINE_WINDOW_H
#define AMBERVALE_ENGINE_SUSPEND_ROUTINE_WINDOW_H

/* Video memory is the one memory that neither routine reads or replaces; the
 * window holds the routine being run, copied to its start.
 * What the routines write into video memory (this window and their stack
 * below it, 0x040c8000 to 0x040ec000, across a frame buffer) is lost only for
 * the moment of the suspend: the hooked power-service function runs after the
 * graphics driver has copied all of video memory into the volatile memory
 * (suspend event 0x4003), and the resume copies that copy back (0x10005). A
 * save therefore leaves the game's picture and textures as they were, and a
 * load brings back the saved moment's, whose copy the image holds. */
#define ROUTINE_WINDOW 0x040e0000
#define ROUTINE_WINDOW_SIZE 0xc000
#define ROUTINE_WINDOW_END 0x040ec000

/* The routines' stack grows down from here, below the window. */
#define ROUTINE_STACK_TOP 0x040d0000

/* The snapshot's compressor keeps its table in the scratchpad; the
 * scratchpad's own 16 KiB (the game's) wait here meanwhile, below the stack,
 * and go back before the routine returns. */
#define SCRATCHPAD_KEEP 0x040c8000
#define SCRATCHPAD_KEEP_END 0x040cc000

/* The room the image may take from the snapshot area, handed to both
 * routines by the engine as two words just above their stack: this marker
 * ("AVLM" read as a little-endian word), then the number of bytes. */
#define ROUTINE_ROOM_WORDS 0x040d0000
#define ROUTINE_ROOM_MARKER 0x4d4c5641

/* The snapshot area: the state image's header is at its start. */
#define SNAPSHOT_AREA 0x8a000000

/* Header words the entry code itself reads (offsets in the image). */
#define IMAGE_SAVED_ARGUMENT 0x1c
#define IMAGE_SAVED_RETURN 0x20
#define IMAGE_SAVED_CONTINUATION 0x24
/* The hooked function's entry sp at the save (0: an image taken before it was
 * kept). The save trampoline keeps the caller's callee-saved registers in the
 * SAVED_REGISTERS_BYTES just below it, on the suspending thread's stack, which
 * block 1 captures: s0-s7, s8, gp in 4-byte steps from the lowest address.
 * The restore puts them and this sp back before it goes on in the saved
 * context, so the caller finds them as it left them at the save. */
#define IMAGE_SAVED_STACK 0xfc
#define SAVED_REGISTERS_BYTES 48

#endif
