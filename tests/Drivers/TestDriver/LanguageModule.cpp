// A language library for the driver tests: resource data only, registered when it is loaded.
