# The two programs as WebAssembly modules for the page's Web Worker. Included by the top
# CMakeLists.txt when the compiler is emscripten (preset `web`).
#
# Console reads block: the module is built with Asyncify, so that a read of standard input
# suspends the program, waits in the worker's event loop for the typed line and resumes.
# Standard input and output go through web/module/console_lib.js; the source file and
# PROG.DMP live in the module's in-memory file system.
# The browser's own call stack (about 4,000 levels of a walk) ends long before this one.
set(ALG_WEB_STACK 16777216 CACHE STRING "Stack bytes of the browser modules")
set(ALG_WEB_LINK
  -sMODULARIZE=1 -sENVIRONMENT=web,worker -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
  -sFORCE_FILESYSTEM=1 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sMAXIMUM_MEMORY=4294967296 -sTOTAL_STACK=${ALG_WEB_STACK}
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=1048576
  "-sASYNCIFY_IMPORTS=['wasi_snapshot_preview1.fd_read']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','ccall','ENV']"
  "-sEXPORTED_FUNCTIONS=['_main','_alg_diagnose','_alg_diagnose_warnings','_alg_format']"
  -sSTACK_OVERFLOW_CHECK=0 -sASSERTIONS=0 -sTEXTDECODER=2
  --js-library ${CMAKE_CURRENT_SOURCE_DIR}/web/module/console_lib.js)

add_executable(algexec src/full/main_full.cpp)
target_link_libraries(algexec PRIVATE alg_dialect_full algcore alg_diag alg_format)
target_link_options(algexec PRIVATE ${ALG_WEB_LINK} -sEXPORT_NAME=createAlgexec)
add_executable(algexec-lite src/lite/main_lite.cpp)
target_link_libraries(algexec-lite PRIVATE alg_dialect_lite algcore alg_diag alg_format)
target_link_options(algexec-lite PRIVATE ${ALG_WEB_LINK} -sEXPORT_NAME=createAlgexecLite)
foreach(t algexec algexec-lite)
  set_target_properties(${t} PROPERTIES SUFFIX ".js")
  set_property(TARGET ${t} APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/module/console_lib.js)
endforeach()
