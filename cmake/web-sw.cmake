# Writes the service worker with the build's name: a digest of the game's files.
file(SHA256 ${OUT}/tapvault.wasm wasm)
file(SHA256 ${OUT}/tapvault.data data)
file(SHA256 ${OUT}/tapvault.js js)
string(SHA256 build "${wasm}${data}${js}")
string(SUBSTRING ${build} 0 16 build)
file(READ ${IN} text)
string(REPLACE "@BUILD@" "${build}" text "${text}")
file(WRITE ${OUT}/sw.js "${text}")
