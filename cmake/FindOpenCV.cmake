# OpenCV from Debian's per-module development packages.
#
# libopencv-objdetect-dev and the packages it pulls in carry the headers and
# libraries of the modules the tool uses, but OpenCV's own CMake package
# (OpenCVConfig.cmake) comes only with the libopencv-dev meta-package, which
# installs every module and some forty more packages (VTK, MPI, Tesseract).
# So: OpenCV's own package when it is installed, else the asked-for modules
# found one by one, as the same imported targets (opencv_core, ...) and the
# same OpenCV_LIBS and OpenCV_INCLUDE_DIRS variables.
find_package(OpenCV CONFIG QUIET COMPONENTS ${OpenCV_FIND_COMPONENTS})
if(OpenCV_FOUND)
  return()
endif()

find_path(OpenCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
set(OpenCV_LIBS)
foreach(module IN LISTS OpenCV_FIND_COMPONENTS)
  find_library(OpenCV_${module}_LIBRARY opencv_${module})
  if(OpenCV_${module}_LIBRARY AND OpenCV_INCLUDE_DIR
     AND EXISTS ${OpenCV_INCLUDE_DIR}/opencv2/${module}.hpp)
    set(OpenCV_${module}_FOUND TRUE)
    if(NOT TARGET opencv_${module})
      add_library(opencv_${module} UNKNOWN IMPORTED)
      set_target_properties(opencv_${module} PROPERTIES
        IMPORTED_LOCATION ${OpenCV_${module}_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${OpenCV_INCLUDE_DIR})
    endif()
    list(APPEND OpenCV_LIBS opencv_${module})
  endif()
endforeach()
set(OpenCV_INCLUDE_DIRS ${OpenCV_INCLUDE_DIR})

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCV REQUIRED_VARS OpenCV_INCLUDE_DIR OpenCV_LIBS HANDLE_COMPONENTS)
mark_as_advanced(OpenCV_INCLUDE_DIR)
