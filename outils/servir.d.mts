import type { Server } from 'node:http';
export function creerServeur(racine: string): Server;
export function demarrer(racine: string, port: number): Promise<{ serveur: Server; url: string }>;
