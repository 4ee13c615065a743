import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The build writes desktop-dist/ beside the host project; the host embeds exactly that folder.
export default defineConfig({
  plugins: [react()],
  base: "./",
  build: {
    outDir: "../desktop-dist",
    emptyOutDir: true,
    assetsDir: "assets",
  },
  test: {
    environment: "jsdom",
    globals: true,
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
