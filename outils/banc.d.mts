export function servirEntree(entree: string): Promise<{ url: string; fermer: () => Promise<void> }>;
