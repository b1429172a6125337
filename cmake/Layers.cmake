# The layers' include roots. Sources include from their layer's folder on:
# #include "platform/forms.h". Each folder gets a root of its own in the
# build tree holding a link to that folder alone, and a target sees only the
# roots of itself and of what it links; so an include that runs upwards, from
# platform/ into screens/ say, finds no file and fails to build.
set(TAVRIN_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include)

# tavrin_layer_root(<root name> <path in the tree>...): a root holding links
# to the given folders or files, each at its own path, and the root's path in
# TAVRIN_ROOT.
function(tavrin_layer_root name)
  set(root ${TAVRIN_INCLUDE_ROOTS}/${name})
  foreach(path ${ARGN})
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    # Made afresh at each configure, so a moved source tree is followed.
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  set(TAVRIN_ROOT ${root} PARENT_SCOPE)
endfunction()

# tavrin_layer(<target> <folder> [PUBLIC|PRIVATE|INTERFACE]): the target's
# own folder as its include root (PUBLIC unless told).
function(tavrin_layer target folder)
  set(scope PUBLIC)
  if(ARGC GREATER 2)
    set(scope ${ARGV2})
  endif()
  tavrin_layer_root(${folder} ${folder})
  target_include_directories(${target} ${scope} ${TAVRIN_ROOT})
endfunction()
