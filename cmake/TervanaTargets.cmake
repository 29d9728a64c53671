# Shared helpers for the folder libraries, their tests and benchmarks.
include(GoogleTest)

# Ninja's moc step reruns only when a file moc saw last time changes; when the target's file
# list changes (a merge, a new class), drop its stamp so the next build runs moc again.
function(tervana_moc_follows_file_list target)
  set(files ${ARGN})
  if(DEFINED TERVANA_MOC_FILES_${target} AND NOT "${TERVANA_MOC_FILES_${target}}" STREQUAL "${files}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
  set(TERVANA_MOC_FILES_${target} "${files}" CACHE INTERNAL "")
endfunction()

# tervana_library(NAME [QT] [LIBS ...]): a static library of every .cpp in the
# calling folder; headers are included as "folder/File.h" from the source root.
function(tervana_library name)
  cmake_parse_arguments(ARG "QT" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} Threads::Threads)
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    tervana_moc_follows_file_list(${name} ${sources})
    target_link_libraries(${name} PUBLIC Qt6::Widgets)
  endif()
endfunction()

# tervana_tests(LIBS ...): one test program per *_test.cpp in the calling folder.
# Helpers shared by the folder's tests live in its other *.cpp files, built once into a library.
function(tervana_tests)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(support ${all})
  if(tests)
    list(REMOVE_ITEM support ${tests})
  endif()
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  # The folder's helpers are built once, into a library every test program of the folder links.
  set(helpers "")
  if(support)
    set(helpers ${folder}_test_helpers)
    add_library(${helpers} STATIC ${support})
    set_target_properties(${helpers} PROPERTIES AUTOMOC ON)
    tervana_moc_follows_file_list(${helpers} ${support})
    target_include_directories(${helpers} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(${helpers} PUBLIC
      TERVANA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      TERVANA_RUNTIME_DIR="${TERVANA_RUNTIME_DIR}")
    target_link_libraries(${helpers} PUBLIC ${ARG_LIBS} GTest::gtest GTest::gmock)
  endif()
  foreach(test ${tests})
    get_filename_component(base ${test} NAME_WE)
    set(target ${folder}_${base})
    add_executable(${target} ${test})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests AUTOMOC ON)
    tervana_moc_follows_file_list(${target} ${test})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(${target} PRIVATE
      TERVANA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      TERVANA_RUNTIME_DIR="${TERVANA_RUNTIME_DIR}")
    target_link_libraries(${target} PRIVATE ${helpers} ${ARG_LIBS} GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8" TIMEOUT 300)
  endforeach()
endfunction()

# tervana_benchmarks(LIBS ...): one benchmark program per *_bench.cpp in the calling folder.
function(tervana_benchmarks)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(bench ${benches})
    get_filename_component(base ${bench} NAME_WE)
    set(target bench_${folder}_${base})
    add_executable(${target} ${bench})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench AUTOMOC ON)
    tervana_moc_follows_file_list(${target} ${bench})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_definitions(${target} PRIVATE TERVANA_RUNTIME_DIR="${TERVANA_RUNTIME_DIR}")
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  endforeach()
endfunction()
