// String, memory and formatting routines. On the console they come from the
// kernel's SysclibForKernel and StdioForKernel; on the host they are the C
// library's, except the two with no C-library twin.
#pragma once
#include "platform/types.h"

using KernelCharSink = void (*)(void* context, int character);

#if defined(AMBERVALE_CONSOLE)
extern "C" {
int strcmp(const char* a, const char* b);
char* strcpy(char* destination, const char* source);
char* strncpy(char* destination, const char* source, usize count);
usize strlen(const char* text);
char* strrchr(const char* text, int character);
char* strchr(const char* text, int character);
void* memcpy(void* destination, const void* source, usize count);
void* memset(void* destination, int value, usize count);
int sprintf(char* buffer, const char* format, ...);
int snprintf(char* buffer, usize size, const char* format, ...);
}
#else
#include <stdio.h>
#include <string.h>
#endif

extern "C" {
// The kernel's formatter: feeds each produced character to the sink.
int prnt(KernelCharSink sink, void* context, const char* format, __builtin_va_list arguments);
// The kernel's printf (StdioForKernel); the model captures what it prints.
int kernelPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
}
