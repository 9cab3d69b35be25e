# What the test module is, for the console build and for the host build's
# tests, which build it again with the same flags and must get the same file.
set(PRX_TEST_MODULE_NAME PrxTestModule)
set(PRX_TEST_MODULE_VERSION 1.2)
set(PRX_TEST_MODULE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_module.cpp)
set(PRX_TEST_MODULE_EXPORTS PrxTestLibrary:0x0000:0x0001
    prxTestAdd=0x11223344 prxTestScale=0x55667788
    prx_test::mixSix=0x99AABBCC prx_test::addWide=0x0BADF00D)
