// The parts of the PDF writer's browser build that the documents use.
declare module 'pdfmake/build/pdfmake' {
  interface SortiePdf {
    getBase64(): Promise<string>;
  }
  interface EcrivainPdfMake {
    createPdf(definition: unknown, options?: Record<string, unknown>): SortiePdf;
    addVirtualFileSystem(vfs: Record<string, string>): void;
    setFonts(polices: Record<string, Record<string, string>>): void;
    setUrlAccessPolicy?(politique: (url: string) => boolean): void;
  }
  const pdfMake: EcrivainPdfMake;
  export default pdfMake;
}
declare module 'pdfmake/build/vfs_fonts' {
  const vfs: Record<string, string>;
  export default vfs;
}
