# Unity build: each target's sources are compiled in batches, so that the
# headers they share (standard library, GoogleTest, Qt) are parsed once per
# batch instead of once per file. On the 2-core machines this is most of the
# compile time of the four builds CI makes.
option(QUORVIA_UNITY_BUILD "Compile each target's sources in batches (unity build)" ON)
set(QUORVIA_UNITY_BATCH_SIZE 16 CACHE STRING "Source files per unity batch")
if(QUORVIA_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${QUORVIA_UNITY_BATCH_SIZE})
endif()

# Files compiled on their own: their file-local helpers (anonymous-namespace
# functions, constants, types or aliases) share a name with those of another
# file of the same target. A batch that fails with "redefinition of" or
# "conflicts with a previous declaration" for such a helper needs its file
# listed here (path from the project folder). So are the files that pick the
# instruction set of their fast paths with macros of their own.
set(QUORVIA_UNITY_ALONE
  src/effects/ColorWide.cpp
  src/engine/files/OutputCreation.cpp
  src/jobs/OutputNaming.cpp
  src/media/BgrToYuvRows.cpp
  src/media/Yuv420ToBgr.cpp
  src/media/YuvToBgrRows.cpp
  src/player/VideoDecoder.cpp
  src/profiles/CatalogueModel.cpp
  src/ui/ShellOpen.cpp
  tests/engine/InputOpeningTest.cpp
  tests/engine/OutputCreationTest.cpp
  tests/engine/PresetTableTest.cpp
  tests/engine/TargetPresetTest.cpp
  tests/engine/VideoFrameRateTest.cpp
  tests/jobs/BatchCliTest.cpp
  tests/media/BitmapConverterTest.cpp
  tests/ui/PreviewerWindowTest.cpp)

# Keeps the listed files among the given sources (absolute paths) out of the
# batches; call it from the folder whose CMakeLists.txt adds them.
function(quorvia_unity_alone)
  foreach(file ${ARGN})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${file})
    if(rel IN_LIST QUORVIA_UNITY_ALONE)
      set_source_files_properties(${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
