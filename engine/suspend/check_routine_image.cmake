# Refuses a routine image that the console's CPU could not run where it is put:
# larger than its window, or holding an instruction outside MIPS I/II and the
# three coprocessor-0 forms the routines need (mfc0, mtc0, cache).
# -DOBJDUMP=<objdump> -DELF=<elf> -DBIN=<flat image> -DWINDOW_SIZE=<bytes>
cmake_minimum_required(VERSION 3.25)
file(SIZE ${BIN} length)
if(length GREATER WINDOW_SIZE)
  message(FATAL_ERROR "${BIN} is ${length} bytes and outgrows its ${WINDOW_SIZE}-byte window")
endif()

# What objdump prints for the allowed encodings, its aliases included
# (move, li, b, beqz, ... are MIPS I instructions under another name).
set(allowed
  add addu addi addiu sub subu and andi or ori xor xori nor lui
  slt sltu slti sltiu sll srl sra sllv srlv srav
  mult multu div divu mfhi mflo mthi mtlo
  lb lbu lh lhu lw lwl lwr sb sh sw swl swr
  j jal jr jalr beq bne blez bgtz bltz bgez bltzal bgezal
  beql bnel blezl bgtzl bltzl bgezl beqzl bnezl
  sync mfc0 mtc0 cache
  nop move li b bal beqz bnez negu not)

execute_process(COMMAND ${OBJDUMP} -d -m mips:isa64r2 --no-show-raw-insn ${ELF}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot disassemble ${ELF}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(refused)
foreach(line IN LISTS lines)
  if(line MATCHES "^ *[0-9a-f]+:\t([^ \t]+)")
    set(mnemonic ${CMAKE_MATCH_1})
    if(NOT mnemonic IN_LIST allowed)
      list(APPEND refused "${line}")
    endif()
  endif()
endforeach()
if(refused)
  list(JOIN refused "\n" text)
  message(FATAL_ERROR "${ELF} holds instructions the console's CPU may not run:\n${text}")
endif()
