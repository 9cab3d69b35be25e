# The game in machine code, "SquareAndBall": a user-mode module that the
# console model loads into the user partition and starts as the console starts
# a game. The console build packs and checks it (it is no file for players and
# stays out of dist/); the host build makes the same file again with the tools
# under test, for the model's tests, the firmware matrix and the demo, which
# take it from the path below (ambervale_uses_machine_game).
set(MACHINE_GAME_MODULE_NAME SquareAndBall)
set(MACHINE_GAME_VERSION 1.0)
# A user module: no kernel bit, so it goes to the user partition and imports
# the user-mode libraries.
set(MACHINE_GAME_ATTRIBUTE 0x0000)
file(GLOB MACHINE_GAME_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
set(MACHINE_GAME_HOST_PRX ${CMAKE_BINARY_DIR}/console/game/square_and_ball/square_and_ball.prx)

# The host build's file for a target that starts the game: its path as
# MACHINE_GAME_PRX, and the file made before the target.
function(ambervale_uses_machine_game target)
  target_compile_definitions(${target} PRIVATE MACHINE_GAME_PRX="${MACHINE_GAME_HOST_PRX}")
  add_dependencies(${target} machine_game_prx)
endfunction()
