// sprpack driver: not built yet
