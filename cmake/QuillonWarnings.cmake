# Warnings are errors in every build of the project's own code.
add_library(QuillonWarnings INTERFACE)
target_compile_options(QuillonWarnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Werror -Wno-unused-parameter>
  $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Werror>)
