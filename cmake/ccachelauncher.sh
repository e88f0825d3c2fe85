# sh ccachelauncher.sh <ccache> <compiler> <arguments...>
# Compiles through ccache. A precompiled header is made by the compiler alone: its bytes name the
# folder it was made in, so one taken from the cache of a build elsewhere would point at that
# folder's headers. After it is made, "<header>.gch.sum" (GCC) or "<header>.pch.sum" (Clang) gets
# a checksum that ccache (CCACHE_PCH_EXTSUM) hashes in the header's place: one of what decides
# the header (the compile arguments and every file it read, with the checkout's folder taken out),
# so that a build in another folder of the same sources hits for every file that uses it.
out=
depfile=
prev=
for arg in "$@"; do
  [ "$prev" = "-o" ] && out=$arg
  [ "$prev" = "-MF" ] && depfile=$arg
  prev=$arg
done
case $out in
  *.gch|*.pch) ;;
  *) exec "$@" ;;
esac
shift
"$@" || exit $?
base=${CCACHE_BASEDIR:-/nonexistent}
{
  printf '%s\n' "$@"
  if [ -n "$depfile" ] && [ -f "$depfile" ]; then
    sed -e 's/\\$//' -e 's/^[^:]*: *//' "$depfile" | tr ' ' '\n' | grep -v '^$' | sort -u |
      while read -r file; do sha256sum "$file"; done
  else
    cat "$out"
  fi
} | sed "s|$base|.|g" | sha256sum | cut -d' ' -f1 > "$out.sum.tmp" && mv -f "$out.sum.tmp" "$out.sum"
