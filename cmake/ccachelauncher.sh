# bash ccachelauncher.sh <ccache> <compiler> <arguments...>
# Compiles through ccache so that a build in another folder of the same sources hits the cache.
# ccache makes the paths it knows relative to CCACHE_BASEDIR, but not those passed on through
# "-Xclang" (Clang's precompiled header and its include): those are made relative here.
# A precompiled header is made by the compiler alone: its bytes name the folder it was made in,
# so one taken from the cache of a build elsewhere would point at that folder's headers. After it
# is made, "<header>.gch.sum" (GCC) or "<header>.pch.sum" (Clang) gets a checksum that ccache
# (CCACHE_PCH_EXTSUM) hashes in the header's place: one of what decides the header (the compile
# arguments and every file it read, with the checkout's folder taken out).
base=${CCACHE_BASEDIR:-/nonexistent}
out=
depfile=
prev=
args=()
for arg in "$@"; do
  [ "$prev" = "-o" ] && out=$arg
  [ "$prev" = "-MF" ] && depfile=$arg
  if [ "$prev" = "-Xclang" ] && [[ $arg == "$base"/* ]]; then
    prev=$arg
    arg=$(realpath -m --relative-to=. "$arg")
  else
    prev=$arg
  fi
  args+=("$arg")
done
case $out in
  *.gch|*.pch) ;;
  *) exec "${args[@]}" ;;
esac
"${args[@]:1}" || exit $?
{
  printf '%s\n' "${args[@]:1}"
  if [ -n "$depfile" ] && [ -f "$depfile" ]; then
    sed -e 's/\\$//' -e 's/^[^:]*: *//' "$depfile" | tr ' ' '\n' | grep -v '^$' | sort -u |
      while read -r file; do sha256sum "$file"; done
  else
    cat "$out"
  fi
} | sed "s|$base|.|g" | sha256sum | cut -d' ' -f1 > "$out.sum.tmp" && mv -f "$out.sum.tmp" "$out.sum"
