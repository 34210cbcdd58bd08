# The device-services library OvtSdkCpp as an installed CMake package:
#   find_package(OvtSdkCpp REQUIRED)
#   target_link_libraries(app PRIVATE OvtSdkCpp::OvtSdkCpp)
# brings the public headers (#include <OrvelVantrik/OvtSdkCpp.h>, or one family's
# header), the common device library it loads and the threads it needs.
include(CMakeFindDependencyMacro)
find_dependency(Threads)
include("${CMAKE_CURRENT_LIST_DIR}/OvtSdkCppTargets.cmake")
