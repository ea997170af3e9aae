// A resource-only module: its compiled-in data registers itself when the module is loaded.
