# sh ccachelauncher.sh <ccache> <compiler> <arguments...>
# Compiles through ccache; after a precompiled header is made, writes its SHA-256 into
# "<header>.gch.sum", which ccache (CCACHE_PCH_EXTSUM) hashes in its place.
"$@" || exit $?
out=
prev=
for arg in "$@"; do
  [ "$prev" = "-o" ] && out=$arg
  prev=$arg
done
case $out in
  *.gch)
    sha256sum < "$out" | cut -d' ' -f1 > "$out.sum.tmp" && mv -f "$out.sum.tmp" "$out.sum"
    ;;
esac
