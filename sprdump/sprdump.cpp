// sprdump driver: not built yet
