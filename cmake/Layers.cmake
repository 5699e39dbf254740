# The layers of the engine, bottom to top: each a group of subsystem folders
# under src/ with one purpose. Inside a layer, a folder includes any other;
# between layers, includes point down. Where a lower layer must call up, it
# declares a boundary interface that the program fills at start-up (see
# program/d_interfaces.cpp); cmake/check_layering.cmake enforces the order.
#
# The build declares the subsystems in this order (src/CMakeLists.txt), the
# layering check reads it, and tools/include_graph.py measures against it.
#
# thyrrel_layer(<name> "<purpose>" FOLDERS <folders under src/>...)

thyrrel_layer(foundation
  "strings, containers, archives, console, objects, system services, the script machine and compiler: no knowledge of a game"
  FOLDERS core console resourcefiles objects platform scripting/vm scripting/compiler)

thyrrel_layer(media
  "palettes, 2D drawing and fonts, textures and images, the sound core, music and the synthesizers, the platform's display, frame buffer and screen wipes: no knowledge of the world"
  FOLDERS video textures sound softsynths music oplsynth platform/display)

thyrrel_layer(world
  "actor classes, maps, the play simulation, specials, combat, the player, game flow, the renderer's view state that play moves, the sounds placed in the world, the network game and the map script interpreters: no knowledge of how it is shown"
  FOLDERS actors maploader playsim mapspecials combat player gameflow swrenderer/view sound/world scripting/frontends network acs quilletscript)

thyrrel_layer(views
  "the renderer's scene and drawers, status bar, menus, automap, intermissions and the console's display and chat line: they read the world"
  FOLDERS swrenderer/scene swrenderer/drawers statusbar menu screens console/display)

thyrrel_layer(program
  "the start-up sequence, the main loop, the title loop, the frame display and the entry point: they drive everything"
  FOLDERS program)
