# The power-cut VFS is part of the unit tests' binary only.
target_sources(ringtally_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/power_cut_vfs.cpp)
