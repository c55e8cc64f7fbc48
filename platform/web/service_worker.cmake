# cmake -DSITE=<folder> -DVERSION=<x.y.z> -DTEMPLATE=<sw.js.in> -P service_worker.cmake
# Writes SITE/sw.js, listing every file of the site for its cache and naming the cache by
# the version and a hash of those files' contents (their names and bytes only, so the same
# sources give the same file).
file(GLOB_RECURSE files RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(digests "")
set(listed "'./'")
foreach(f ${files})
  file(SHA256 ${SITE}/${f} h)
  string(APPEND digests "${f} ${h}\n")
  string(APPEND listed ", '${f}'")
endforeach()
string(SHA256 all "${digests}")
string(SUBSTRING ${all} 0 16 short)
set(KALVERN_CACHE "kalvern-${VERSION}-${short}")
set(KALVERN_FILES "${listed}")
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
