# The build step that compiles the program's text table (resources/texts/texts.tsv)
# into C++. Included from core/CMakeLists.txt; kept out of tools/CMakeLists.txt
# because core needs it in every build, the fuzz build included.

# The generator is a plain host program: no Qt, and none of the sanitizer or
# fuzzer instrumentation of the surrounding build, which it does not need to run.
add_executable(kxtextgen ${CMAKE_CURRENT_LIST_DIR}/TextGen.cpp)
set_property(TARGET kxtextgen PROPERTY COMPILE_OPTIONS ${KX_WARNINGS})
set_property(TARGET kxtextgen PROPERTY AUTOMOC OFF)
set_property(TARGET kxtextgen PROPERTY LINK_OPTIONS "")

# kx_add_text_table(<target> <tsv>): generates the table source from <tsv> into the
# current build folder and compiles it into <target>, and the header of named text
# numbers (ZelLangIds.h) into the shared generated folder. Editing <tsv> or the
# generator regenerates both.
function(kx_add_text_table target tsv)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated/ZelLangTexts.cpp)
  set(ids ${CMAKE_BINARY_DIR}/generated/ZelLangIds.h)
  add_custom_command(
    OUTPUT ${generated} ${ids}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated ${CMAKE_BINARY_DIR}/generated
    COMMAND kxtextgen ${tsv} ${generated} ${ids}
    DEPENDS kxtextgen ${tsv}
    COMMENT "Compiling the text table ${tsv}"
    VERBATIM)
  target_sources(${target} PRIVATE ${generated} ${ids})
endfunction()
