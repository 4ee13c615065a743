// Readability's own small DOM parser, published in its package without type declarations.
declare module "@mozilla/readability/JSDOMParser" {
  export default class JSDOMParser {
    /** A document of the parser's own DOM, shaped enough like a browser's for Readability. */
    parse(markup: string, url?: string): Document;
  }
}
