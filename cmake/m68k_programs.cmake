# qn_m68k_programs(TARGET name DIR out_dir SOURCES a.s b.s ... [DEPENDS inc.s ...])
# Assembles 68000 programs for the plain 68000 with Debian's cross binutils,
# links each at address 0 and flattens it to DIR/<name>.bin. Sets
# QN_M68K_AS_FOUND in the caller to FALSE (and adds nothing) when the tools are missing.
function(qn_m68k_programs)
  cmake_parse_arguments(P "" "TARGET;DIR" "SOURCES;DEPENDS" ${ARGN})
  find_program(M68K_AS m68k-linux-gnu-as)
  find_program(M68K_LD m68k-linux-gnu-ld)
  find_program(M68K_OBJCOPY m68k-linux-gnu-objcopy)
  if(NOT M68K_AS OR NOT M68K_LD OR NOT M68K_OBJCOPY)
    message(WARNING "binutils-m68k-linux-gnu is missing: ${P_TARGET} is not built")
    set(QN_M68K_AS_FOUND FALSE PARENT_SCOPE)
    return()
  endif()
  set(images)
  foreach(src IN LISTS P_SOURCES)
    get_filename_component(name ${src} NAME_WE)
    get_filename_component(src_dir ${src} DIRECTORY)
    add_custom_command(
      OUTPUT ${P_DIR}/${name}.bin
      COMMAND ${CMAKE_COMMAND} -E make_directory ${P_DIR}
      COMMAND ${M68K_AS} -m68000 -I ${src_dir} -o ${P_DIR}/${name}.o ${src}
      COMMAND ${M68K_LD} -Ttext=0 -e 0 -o ${P_DIR}/${name}.elf ${P_DIR}/${name}.o
      COMMAND ${M68K_OBJCOPY} -O binary ${P_DIR}/${name}.elf ${P_DIR}/${name}.bin
      DEPENDS ${src} ${P_DEPENDS}
      COMMENT "Assembling 68000 program ${name}")
    list(APPEND images ${P_DIR}/${name}.bin)
  endforeach()
  add_custom_target(${P_TARGET} DEPENDS ${images})
  set(QN_M68K_AS_FOUND TRUE PARENT_SCOPE)
endfunction()
