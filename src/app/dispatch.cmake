# The command dispatcher: the command pool and the table that routes each command to its module.
kavri_module(dispatch
  SOURCES article_browser_commands.cpp command_pool.cpp command_arguments.cpp command_table.cpp
          dispatcher.cpp library_read_ahead.cpp
  DEPS kavri_base kavri_command kavri_json kavri_close_flow kavri_content_blocker
       kavri_database_storage kavri_media kavri_portability kavri_rss kavri_site_proxy
       kavri_state_store kavri_system_region kavri_window_state Threads::Threads)

kavri_test(dispatch_tests
  SOURCES tests/dispatcher_test.cpp tests/command_pool_test.cpp tests/database_lane_test.cpp
          tests/article_browser_commands_test.cpp tests/library_read_ahead_test.cpp
  DEPS kavri_dispatch kavri_url_testing kavri_rss_testing)
