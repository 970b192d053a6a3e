// Marks the link of the page being shown.
document.addEventListener('DOMContentLoaded', function () {
  var here = location.pathname.split('/').pop() || 'index.html';
  document.querySelectorAll('nav a').forEach(function (a) {
    if (a.getAttribute('href') === here) a.classList.add('highlight');
  });
});
