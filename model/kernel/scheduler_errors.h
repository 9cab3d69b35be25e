// The thread manager's, power service's, clock's, display's and controller's
// error results as the model returns them: negative 32-bit words, one per rule,
// so that tests and the model agree on them.
#pragma once
#include "platform/types.h"

namespace model::error {

constexpr s32 errorWord(u32 word) { return static_cast<s32>(word); }

// The thread manager (kernel codes 0x8002xxxx).
inline constexpr s32 kIllegalContext = errorWord(0x80020064);    // a thread-only call from outside any thread
inline constexpr s32 kThreadNoMemory = errorWord(0x80020190);    // no room for the thread's stack
inline constexpr s32 kIllegalEntry = errorWord(0x80020192);      // null entry
inline constexpr s32 kIllegalPriority = errorWord(0x80020193);   // outside 1..126
inline constexpr s32 kIllegalStackSize = errorWord(0x80020194);  // below the minimum stack
inline constexpr s32 kIllegalThread = errorWord(0x80020197);     // the caller itself where it may not be
inline constexpr s32 kUnknownThread = errorWord(0x80020198);     // no thread with that id
inline constexpr s32 kUnknownSemaphore = errorWord(0x80020199);  // no semaphore with that id
inline constexpr s32 kThreadIllegalArgument = errorWord(0x8002019a);  // null name, record or size
inline constexpr s32 kDormant = errorWord(0x800201a2);           // the thread has not been started
inline constexpr s32 kNotDormant = errorWord(0x800201a4);        // start of a thread already started
inline constexpr s32 kAlreadySuspended = errorWord(0x800201a5);  // suspend of a suspended thread
inline constexpr s32 kNotSuspended = errorWord(0x800201a6);      // resume of a thread not suspended
inline constexpr s32 kWaitTimeout = errorWord(0x800201a8);       // the semaphore's time-out ran out
inline constexpr s32 kWaitDeleted = errorWord(0x800201b5);       // the semaphore was deleted under the wait
inline constexpr s32 kSemaphoreOverflow = errorWord(0x800201ae);  // signal beyond the maximum count
inline constexpr s32 kIllegalIdKind = errorWord(0x800201bc);     // id list of a kind the model has not
inline constexpr s32 kIllegalCount = errorWord(0x800201bd);      // a semaphore count out of range

// The power service.
inline constexpr s32 kPowerNotLocked = errorWord(0x802b0100);  // an unlock with no power lock held
inline constexpr s32 kPowerOff = errorWord(0x802b0101);     // the console is in standby

// System-event handlers.
inline constexpr s32 kHandlerRecordSize = errorWord(0x80000104);  // a record whose size is not 0x40
inline constexpr s32 kHandlerRegistered = errorWord(0x80000020);  // the record is registered already
inline constexpr s32 kHandlerUnknown = errorWord(0x80000025);     // unregistering a record never registered

// The clock.
inline constexpr s32 kClockNullPointer = errorWord(0x80000103);  // a null tick

// The display and the controller.
inline constexpr s32 kInvalidPointer = errorWord(0x80000103);       // a null record pointer
inline constexpr s32 kInvalidPixelFormat = errorWord(0x80000107);   // a format outside 0..3
inline constexpr s32 kInvalidBufferWidth = errorWord(0x80000104);   // a width outside 1..1024
inline constexpr s32 kInvalidRecordCount = errorWord(0x80000104);   // a record count outside 1..64

}  // namespace model::error
