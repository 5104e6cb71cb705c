"""What the Python tests and the generators of tools/ share: the ASE text
writer (ase_text), small image files (images), running programs (programs),
the X display, the viewer and its screenshots (xharness, viewer_harness) and
the end-to-end tests' pyramids (e2e_models).

Scripts put tests/support/python on sys.path and import from here.
"""
