# Warnings are errors in every build of the project's own code. GCC 12 reports -Wrestrict falsely inside
# std::string concatenation at -O3, so that one warning stays off.
add_library(QuillonWarnings INTERFACE)
target_compile_options(QuillonWarnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Werror -Wno-unused-parameter>
  $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-Wno-restrict>
  $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Werror>)
