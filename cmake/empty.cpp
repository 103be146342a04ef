// Stands in for an engine module that has no sources yet.
