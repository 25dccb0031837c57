// The fuzz targets, one for each reader of outside data: NAME has its input function in NAME_fuzz.cpp and its corpus
// in corpus/NAME/. Included with HALDEN_FUZZ_TARGET defined.
HALDEN_FUZZ_TARGET(scene)
HALDEN_FUZZ_TARGET(recordfile)
HALDEN_FUZZ_TARGET(document)
HALDEN_FUZZ_TARGET(reverix)
HALDEN_FUZZ_TARGET(strings)
HALDEN_FUZZ_TARGET(pasteboard)
