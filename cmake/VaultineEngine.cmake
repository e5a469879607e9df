# The engine as one static library per layer, lowest first. Each layer links only the layers
# below it, so a call upwards does not link; scripts/check_layers.py, run before any layer is
# compiled, fails the build on an include upwards. docs/architecture.md draws the picture.
set(VAULTINE_LAYERS text io crypto host config container jobs net app)
set(VAULTINE_LAYER_FOLDERS_text text)
set(VAULTINE_LAYER_FOLDERS_io io)
set(VAULTINE_LAYER_FOLDERS_crypto crypto)
set(VAULTINE_LAYER_FOLDERS_host host log)
set(VAULTINE_LAYER_FOLDERS_config config)
set(VAULTINE_LAYER_FOLDERS_container container)
set(VAULTINE_LAYER_FOLDERS_jobs jobs select)
set(VAULTINE_LAYER_FOLDERS_net net)
set(VAULTINE_LAYER_FOLDERS_app app)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(NOT TARGET vaultine_layer_check)
  add_custom_target(vaultine_layer_check
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check_layers.py ${PROJECT_SOURCE_DIR}
    COMMENT "Checking that each layer of the engine includes only the layers below it")
endif()

# Adds vaultine_<layer><suffix> for each layer and vaultine_core<suffix> for the whole engine.
# Further arguments are compile options of every layer (the self-extracting stub and the fuzz
# targets build their own copies). Sources matching a pattern of VAULTINE_ENGINE_EXCLUDE are left
# out (the Windows stub's copy holds only what the stub calls).
function(vaultine_add_engine suffix)
  set(below "")
  foreach(layer IN LISTS VAULTINE_LAYERS)
    set(sources "")
    foreach(folder IN LISTS VAULTINE_LAYER_FOLDERS_${layer})
      file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/core/${folder}/*.cpp)
      list(APPEND sources ${found})
    endforeach()
    foreach(pattern IN LISTS VAULTINE_ENGINE_EXCLUDE)
      list(FILTER sources EXCLUDE REGEX "${pattern}")
    endforeach()
    if(layer STREQUAL "text")
      list(APPEND sources ${VAULTINE_STRINGS_SOURCE})
    endif()
    # A copy that leaves a whole layer out (the stubs send no mail) goes on without it.
    if(NOT sources)
      continue()
    endif()
    set(target vaultine_${layer}${suffix})
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${target} PRIVATE ${ARGN})
    target_link_libraries(${target} PUBLIC ${below})
    add_dependencies(${target} vaultine_layer_check)
    set(below ${target})
  endforeach()
  # Last on the link line, after every layer that calls them. VAULTINE_ENGINE_ZLIB names another
  # zlib (the stubs link a static one).
  # VAULTINE_ENGINE_THREADS, when defined, replaces the thread library (the Windows stub runs
  # one thread and links none).
  if(NOT VAULTINE_ENGINE_ZLIB)
    set(VAULTINE_ENGINE_ZLIB ZLIB::ZLIB)
  endif()
  if(NOT DEFINED VAULTINE_ENGINE_THREADS)
    set(VAULTINE_ENGINE_THREADS Threads::Threads)
  endif()
  target_link_libraries(vaultine_text${suffix} PUBLIC ${VAULTINE_ENGINE_ZLIB}
                        ${VAULTINE_ENGINE_THREADS})
  # Mail and downloads: libcurl for HTTP and HTTPS.
  if(TARGET vaultine_net${suffix})
    find_package(CURL REQUIRED)
    target_link_libraries(vaultine_net${suffix} PUBLIC CURL::libcurl)
  endif()
  # The faster deflate, inflate and CRC (libdeflate, ISA-L); the stubs inflate with zlib.
  if(VAULTINE_ENGINE_CODECS)
    target_link_libraries(vaultine_io${suffix} PUBLIC ${VAULTINE_ENGINE_CODECS})
  endif()
  # The authenticated entry type's cipher and key stretching; the stubs do without them.
  if(VAULTINE_ENGINE_SODIUM)
    target_link_libraries(vaultine_crypto${suffix} PUBLIC ${VAULTINE_ENGINE_SODIUM})
  endif()
  add_library(vaultine_core${suffix} INTERFACE)
  target_link_libraries(vaultine_core${suffix} INTERFACE ${below})
endfunction()

# The terminal pieces the command-line tool and the self-extracting stub share, over the engine
# copy of the same suffix.
function(vaultine_add_term suffix)
  add_library(vaultine_term${suffix} STATIC
    ${PROJECT_SOURCE_DIR}/src/term/terminal_host.cpp
    ${PROJECT_SOURCE_DIR}/src/term/key_input.cpp
    ${PROJECT_SOURCE_DIR}/src/term/job_progress.cpp
    ${PROJECT_SOURCE_DIR}/src/term/core_dumps.cpp
    ${PROJECT_SOURCE_DIR}/src/term/exit_codes.cpp)
  target_compile_options(vaultine_term${suffix} PRIVATE ${ARGN})
  target_link_libraries(vaultine_term${suffix} PUBLIC vaultine_core${suffix})
endfunction()
