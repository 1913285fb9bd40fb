// Anchor of the shared precompiled header; it holds no code.
