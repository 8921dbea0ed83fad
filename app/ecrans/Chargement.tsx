// What shows while the page starts, or why it cannot.
import produit from '../../produit.json';

export function Chargement({ erreur }: { erreur?: string }) {
  return (
    <div className="v-chargement" aria-busy={!erreur}>
      <img src="icones/application.svg" alt="" width={56} height={56} />
      <p>Chargement de {produit.nom}...</p>
      {erreur && (
        <p className="v-message v-message--erreur" role="alert">
          {erreur}
        </p>
      )}
    </div>
  );
}
