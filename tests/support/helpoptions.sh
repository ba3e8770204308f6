# Sourced by the command-line checks: help_options PROGRAM prints every option PROGRAM --help
# lists, one a line ("-k", "--keyword", "--color"): the option words at the start of each line that
# begins with a dash, before the description (two spaces or more away).
help_options() {
  local help
  help=$(QT_QPA_PLATFORM=offscreen "$1" --help) || return 1
  printf '%s\n' "$help" | grep -E '^ +-' | sed -E 's/^ +//; s/   *.*$//' |
    grep -oE -- '(^|[ ,[|])--?[A-Za-z][-A-Za-z]*' | sed -E 's/^[ ,[|]//' | sort -u
}
