// Debian's gofeed over the XML documents of a folder: prints the best of three rounds of parsing
// every document, in seconds (its whole pipeline: detection, parsing, translation to its feed).
package main

import (
	"bytes"
	"fmt"
	"os"
	"path/filepath"
	"sort"
	"time"

	"github.com/mmcdole/gofeed"
)

func main() {
	paths, err := filepath.Glob(filepath.Join(os.Args[1], "*.xml"))
	if err != nil || len(paths) == 0 {
		fmt.Fprintln(os.Stderr, "no documents in", os.Args[1])
		os.Exit(1)
	}
	sort.Strings(paths)
	documents := make([][]byte, 0, len(paths))
	for _, p := range paths {
		d, err := os.ReadFile(p)
		if err != nil {
			fmt.Fprintln(os.Stderr, err)
			os.Exit(1)
		}
		documents = append(documents, d)
	}
	best := -1.0
	for round := 0; round < 3; round++ {
		start := time.Now()
		for _, d := range documents {
			if _, err := gofeed.NewParser().Parse(bytes.NewReader(d)); err != nil {
				fmt.Fprintln(os.Stderr, "gofeed failed:", err)
				os.Exit(1)
			}
		}
		if s := time.Since(start).Seconds(); best < 0 || s < best {
			best = s
		}
	}
	fmt.Printf("%.6f\n", best)
}
