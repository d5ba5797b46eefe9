# Runs the layering check on a fixture folder and fails unless the check
# fails too, naming each offending include and leaving the clean file out.
#
#   cmake -DCHECK=<layering.cmake> -DVISUALIZER_DIR=<fixture> -P layering_names_offenders.cmake
execute_process(COMMAND "${CMAKE_COMMAND}" "-DVISUALIZER_DIR=${VISUALIZER_DIR}" -P "${CHECK}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a folder with offending includes:\n${output}")
endif()
foreach(expected
        [[Elements/SReachesTheView.h: #include "Visualizer/Views/SSplitViewWidget.h"]]
        [[Scenario/SReachesTheMode.cpp: #include "../App/SVisualizerApp.h"]])
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not name '${expected}':\n${output}")
  endif()
endforeach()
foreach(unexpected SKeepsToItself SComponentKind)
  string(FIND "${output}" "${unexpected}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check named '${unexpected}', which includes nothing of Views/ or App/:\n${output}")
  endif()
endforeach()
