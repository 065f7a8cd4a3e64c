// Shared fuzz harness pieces live in the targets themselves; this file keeps the link line uniform.
