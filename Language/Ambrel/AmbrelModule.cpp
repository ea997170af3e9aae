// The language library holds resource data only; its compiled-in data registers itself with
// the resource system when the library is loaded, and nothing else runs.
