# Elements/, Scenario/ and Addressing/ are the scenario model: they reach the
# window only through the signals and state of the mode's host
# (Scenario/SVisualizerHost.h). A header of Views/ or App/ included there
# ties the model to the widgets again, so this script fails and names every
# file and line that does.
#
#   cmake -DVISUALIZER_DIR=<folder holding Elements/, Scenario/, Addressing/> -P layering.cmake
get_filename_component(VISUALIZER_DIR "${VISUALIZER_DIR}" ABSOLUTE)
if(NOT IS_DIRECTORY "${VISUALIZER_DIR}")
  message(FATAL_ERROR "layering: no folder VISUALIZER_DIR='${VISUALIZER_DIR}'")
endif()

set(offenders "")
set(checked 0)
foreach(folder Elements Scenario Addressing)
  file(GLOB_RECURSE files LIST_DIRECTORIES false
       "${VISUALIZER_DIR}/${folder}/*.h" "${VISUALIZER_DIR}/${folder}/*.hpp"
       "${VISUALIZER_DIR}/${folder}/*.cpp" "${VISUALIZER_DIR}/${folder}/*.inl")
  foreach(file IN LISTS files)
    math(EXPR checked "${checked} + 1")
    # Quoted or angled, by the project's path or relative to the file.
    file(STRINGS "${file}" lines
         REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*/)?(Visualizer/|\\.\\./)(Views|App)/")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH name "${VISUALIZER_DIR}" "${file}")
      string(STRIP "${line}" line)
      list(APPEND offenders "  ${name}: ${line}")
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "layering: no source file under ${VISUALIZER_DIR}/{Elements,Scenario,Addressing}")
endif()
if(offenders)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "Elements/, Scenario/ and Addressing/ include no header of Views/ or App/; they reach the "
                      "window through the signals and state of the mode's host (Scenario/SVisualizerHost.h). "
                      "Offending includes:\n${text}")
endif()
message(STATUS "layering: ${checked} files of Elements/, Scenario/ and Addressing/ include nothing of Views/ or App/")
